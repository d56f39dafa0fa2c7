/*
 * Checks on a real file system that local data is open to its owner alone. One test opens the
 * backend on a fresh folder, loosens the modes of the whole tree after closing and opens it again;
 * the other calls the path helpers directly. Both hold the umask at 022, so private modes have to
 * come from the code under test. Outside Unix both are skipped.
 */
#include "platform/cloud/cloud_services.h"
#include "platform/paths/standard_paths.h"
#include "platform/settings/app_settings.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace zerya;

namespace {

#ifdef Q_OS_UNIX
int privateDataMode(const QString& path)
{
    struct stat st {};
    // lstat reads a link itself instead of its target. The -1 for a failed call matches no wanted
    // mode, so an entry that cannot be read counts as a leak.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Every folder and file under `root` whose mode is not 0700 / 0600, as
// "relative path: mode" in octal.
QStringList privateDataLeaks(const QString& root)
{
    QStringList leaks;
    const auto check = [&](const QString& path, bool folder) {
        const int mode = privateDataMode(path);
        if (mode != (folder ? 0700 : 0600))
            leaks << QDir(root).relativeFilePath(path) + QStringLiteral(": ") + QString::number(mode, 8);
    };
    // The iterator yields what is inside root but not root itself.
    check(root, true);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        check(path, it.fileInfo().isDir());
    }
    return leaks;
}

// What a process with the usual umask leaves: readable by every account.
void privateDataLoosen(const QString& root)
{
    ::chmod(QFile::encodeName(root).constData(), 0755);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ::chmod(QFile::encodeName(path).constData(), it.fileInfo().isDir() ? 0755 : 0644);
    }
}

// The umask belongs to the whole process, so it is put back at the end of the scope. With 022 a
// file asked for as 0666 is made 0644 and a folder asked for as 0777 is made 0755.
class UsualUmask {
public:
    UsualUmask() : m_previous(::umask(022)) {}
    ~UsualUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};
#endif

} // namespace

TEST(PrivateData, TheEmbeddedBackendsFolderIsForThisAccountAloneFreshOrFromAnEarlierVersion)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "POSIX permissions only";
#else
    const UsualUmask umask;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    settings::AppSettings appSettings;
    appSettings.backend = settings::Backend::Local;
    appSettings.dataFolder = root.filePath(QStringLiteral("donnees/zerya")); // neither exists yet
    // The outer of the two folders to be created, so the first check covers the parent too.
    const QString data = root.filePath(QStringLiteral("donnees"));
    const QString backendFolder = cloud::localBackendFolder(appSettings);

    {
        cloud::CloudServices services = cloud::openCloud(appSettings);
        const auto upload = services.storage->putData(QStringLiteral("tenants/t1/logo.png"), "png", "image/png");
        QCoro::waitFor(upload->result());
        // Looked for while the services are open, because SQLite normally deletes the -wal file
        // when its last connection closes.
        const QStringList expected{QStringLiteral("local-cloud/cloud.sqlite"), QStringLiteral("local-cloud/cloud.sqlite-wal"),
                                   QStringLiteral("local-cloud/storage/tenants/t1/logo.png")};
        for (const QString& file : expected)
            ASSERT_TRUE(QFile::exists(QDir(appSettings.dataFolder).filePath(file))) << file.toStdString();
        EXPECT_EQ(privateDataLeaks(data), QStringList()) << "a fresh data folder, the backend open";
    }

    // As an earlier version left it, with a mail waiting to go.
    ASSERT_TRUE(QDir().mkpath(QDir(backendFolder).filePath(QStringLiteral("mail-out"))));
    QFile mail(QDir(backendFolder).filePath(QStringLiteral("mail-out/20260105-090000-000-ab12.eml")));
    ASSERT_TRUE(mail.open(QIODevice::WriteOnly));
    mail.write("Subject: Facture\r\n\r\n");
    mail.close();
    privateDataLoosen(data);
    // Proves that the loosening took hold; otherwise the last check would pass on modes that were
    // never changed.
    ASSERT_EQ(privateDataMode(QDir(backendFolder).filePath(QStringLiteral("cloud.sqlite"))), 0644);
    {
        const cloud::CloudServices services = cloud::openCloud(appSettings);
        // Starts at the data folder: its parent was loosened as well but is not part of this
        // check.
        EXPECT_EQ(privateDataLeaks(appSettings.dataFolder), QStringList()) << "tightened at start";
    }
#endif
}

TEST(PrivateData, FoldersAreMadeWithTheirParentsPrivateAndOnlyTheRightsOfOthersAreDropped)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "POSIX permissions only";
#else
    const UsualUmask umask;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(paths::makePrivateFolder(folder));
    for (const char* created : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(privateDataMode(root.filePath(QLatin1String(created))), 0700) << created;

    struct Case {
        const char* name;
        int before;
        int after;
    };
    // Only the group and other bits go: 0755 becomes 0700 and 0444 becomes 0400, so owner rights
    // are neither added nor lost.
    const Case cases[] = {{"lisible.txt", 0644, 0600}, {"lecture-seule.txt", 0444, 0400},
                          {"deja-prive.txt", 0600, 0600}, {"script.sh", 0755, 0700}};
    for (const Case& c : cases) {
        const QString path = QDir(folder).filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ::chmod(QFile::encodeName(path).constData(), c.before);
    }
    const QString outside = root.filePath(QStringLiteral("partage.txt"));
    QFile shared(outside);
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    shared.close();
    ::chmod(QFile::encodeName(outside).constData(), 0644);
    // chmod follows links, so a walk that changed every entry by path would turn the outside file
    // from 0644 into 0600.
    ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath(QStringLiteral("lien"))));

    paths::tightenTree(root.filePath(QStringLiteral("a")));
    for (const Case& c : cases)
        EXPECT_EQ(privateDataMode(QDir(folder).filePath(QLatin1String(c.name))), c.after) << c.name;
    EXPECT_EQ(privateDataMode(outside), 0644) << "a link is not followed";
#endif
}
