/*
 * Checks where the picker, outbox, cache and data folders lie, each time with HOME pointing at an
 * empty temporary folder so that the real account is neither read nor changed. PathsFreshHome must
 * be built before the first path is asked for, since Qt derives the locations from the
 * environment. The data folder is a state shared by the whole process: outboxFolder and
 * cacheFolder follow useDataFolder until it is called again.
 */
#include "platform/paths/standard_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace zerya;

namespace {

// The person's folders as a fresh account has them: a home and nothing else.
class PathsFreshHome {
public:
    // Saves the three variables before touching them. nullopt marks one that was unset, which
    // differs from one set to an empty text, so the destructor can restore either state.
    PathsFreshHome()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv("HOME", home.path().toUtf8());
        // Without the XDG variables Qt falls back to folders under HOME, such as .local/share.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    // Runs before the members are destroyed, so HOME is restored before the temporary folder is
    // deleted.
    ~PathsFreshHome()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    // cleanPath drops a "." part, so path(".") is the home folder itself.
    QString path(const QString& relative) const { return QDir::cleanPath(home.filePath(relative)); }

    QTemporaryDir home;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace

TEST(PickerFolder, OpensInTheWantedFolderOnlyWhenItExistsElseAtHome)
{
    const PathsFreshHome fresh;
    const struct {
        paths::PickerFolder which;
        QStandardPaths::StandardLocation location;
    } cases[] = {
        {paths::PickerFolder::Pictures, QStandardPaths::PicturesLocation},
        {paths::PickerFolder::Movies, QStandardPaths::MoviesLocation},
        {paths::PickerFolder::Documents, QStandardPaths::DocumentsLocation},
    };
    for (const auto& c : cases) {
        const QString wanted = QStandardPaths::writableLocation(c.location);
        // Stops the test before the mkpath below could create a folder in the real home.
        ASSERT_TRUE(wanted.startsWith(fresh.home.path())) << wanted.toStdString();
        // Missing: the dialog would take its last part for a file name.
        EXPECT_EQ(QDir::cleanPath(paths::pickerFolder(c.which)), fresh.path(QStringLiteral(".")));
        EXPECT_FALSE(QFileInfo::exists(wanted)) << "never created";
        // Once the folder exists, the same call must give it instead of the home folder.
        ASSERT_TRUE(QDir().mkpath(wanted));
        EXPECT_EQ(paths::pickerFolder(c.which), wanted);
    }
}

TEST(OutboxFolder, LivesInTheApplicationsOwnDataPrivateAndNotInThePersonsDocuments)
{
    const PathsFreshHome fresh;
    const QString outbox = paths::outboxFolder();
    EXPECT_EQ(outbox, QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                      QStringLiteral("/zerya_outbox")));
    EXPECT_TRUE(outbox.startsWith(fresh.path(QStringLiteral(".local/share")))) << outbox.toStdString();
    EXPECT_TRUE(QFileInfo(outbox).isDir());
    // Asking for the outbox must not create Documents along the way.
    EXPECT_FALSE(QFileInfo::exists(fresh.path(QStringLiteral("Documents"))));
#ifdef Q_OS_UNIX
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(outbox).constData(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits: the owner has full
    // access, the group and others none.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
#endif
}

// Another data folder holds its own store's neighbours: the copies being sent
// and the media cache; the usual one leaves them where they always were.
TEST(DataFolder, AnotherOneKeepsItsOwnCopiesAndCacheTheUsualOneChangesNothing)
{
    const PathsFreshHome fresh;
    const QString usualCache = paths::cacheFolder();
    const QString usualOutbox = paths::outboxFolder();

    const QString other = fresh.path(QStringLiteral("Boutique 2"));
    // The answer tells whether the folder is the usual one: false here, true below for the
    // application's data location and for an empty name.
    EXPECT_FALSE(paths::useDataFolder(other));
    EXPECT_EQ(paths::dataFolder(), other);
    EXPECT_EQ(paths::outboxFolder(), other + QStringLiteral("/zerya_outbox"));
    EXPECT_EQ(paths::cacheFolder(), other + QStringLiteral("/cache"));

    // Also brings the process back to its usual folder, so the tests that follow do not work in
    // this temporary one.
    EXPECT_TRUE(paths::useDataFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    EXPECT_EQ(paths::cacheFolder(), usualCache);
    EXPECT_EQ(paths::outboxFolder(), usualOutbox);
    EXPECT_TRUE(paths::useDataFolder(QString())) << "no folder named: the usual one";
}
