#pragma once

// The folders the application writes to: temporary files, the user's
// documents and downloads, its own cache, its copies of the media being
// sent, and the data folder that holds the device's store. Tests point them
// elsewhere.

#include <QString>

namespace zerya::paths {

enum class Folder { Temporary, Documents, Downloads, Cache, Outbox, Data };

// The folder's absolute path, created when missing. The temporary folder is
// private to the application (under its cache), not the shared system one,
// so documents written there are not readable by other users.
QString folder(Folder which);

inline QString temporaryFolder() { return folder(Folder::Temporary); }
inline QString documentsFolder() { return folder(Folder::Documents); }
inline QString downloadsFolder() { return folder(Folder::Downloads); }
inline QString cacheFolder() { return folder(Folder::Cache); }
// The copies of the media being sent, kept until they are up: beside the
// local store, in the application's own data, private.
inline QString outboxFolder() { return folder(Folder::Outbox); }
// The data folder (the settings' `data_folder`): the local store and the
// device's copies live in it, private.
inline QString dataFolder() { return folder(Folder::Data); }

// Makes `path` the process's data folder. Another one than the usual
// folder also gets its own cache beneath it: a second data folder shares
// nothing of the first's conversations. True when it is the usual one.
bool useDataFolder(const QString& path);

// Where a file picker opens: that folder of the person's when it exists,
// else the home folder (a missing folder would read as a file name to
// pick). Nothing is created.
enum class PickerFolder { Pictures, Movies, Documents };
QString pickerFolder(PickerFolder which);

// ".ext" with the case kept, when the text after the name's last "." is 1
// to maxLength ASCII letters or digits; otherwise empty (no extension at
// all, even when the name has a dot), so a name never adds path text.
QString plainExtension(const QString& name, qsizetype maxLength = 8);

// The application's own data (stores, stored objects, mail waiting to go)
// is for this account alone: folders 0700, files 0600. Nothing is done
// where permissions are not POSIX.
//
// Creates the folder and any missing one above it, each private; an
// existing folder loses its rights for group and others. False when the
// folder cannot be made.
bool makePrivateFolder(const QString& path);
// A library of ours installed beside libzerya_app.so, opened when first
// needed (the remote backend, the zip archives): its path, wherever this
// library was loaded from (the host's folder, a test's or a benchmark's).
QString besideApplicationLibrary(const QString& fileName);
// An existing file loses its rights for group and others.
void makePrivateFile(const QString& path);
// A folder and everything under it, as left by an earlier version: group
// and others lose their rights. Links are neither changed nor followed.
void tightenTree(const QString& folder);

// Replaces a folder for the whole process; an empty path restores the system's.
void overrideFolder(Folder which, const QString& path);

// Overrides one folder for a scope (tests).
class ScopedFolder {
public:
    ScopedFolder(Folder which, const QString& path) : m_which(which) { overrideFolder(which, path); }
    ~ScopedFolder() { overrideFolder(m_which, {}); }
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;

private:
    Folder m_which;
};

} // namespace zerya::paths
