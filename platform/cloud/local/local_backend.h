#pragma once

// The embedded backend: one SQLite file under the data folder (or memory,
// for tests) that plays the cloud's server for every client of the process,
// and a folder of stored objects. Clients are LocalDocumentStore,
// LocalAuth and LocalStorage; several clients of one backend behave as
// several devices of one workspace.

#include "platform/sqlite/sqlite.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace zerya::cloud::local {

class DocumentServer;

class LocalBackend {
public:
    // dataFolder/cloud.sqlite and dataFolder/storage/; the folder is created.
    static std::shared_ptr<LocalBackend> open(const QString& dataFolder);
    // A private in-memory database; stored objects go to storageFolder.
    static std::shared_ptr<LocalBackend> inMemory(const QString& storageFolder);

    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    sqlite::Database& database() { return *m_db; }
    const QString& storageFolder() const { return m_storageFolder; }
    bool isInMemory() const { return m_inMemory; }

    // A random secret of 32 bytes kept in the database under this name,
    // made on first use. Never log it.
    QByteArray secret(const QString& name);

    DocumentServer& documents() { return *m_documents; }

private:
    LocalBackend(const QString& databasePath, QString storageFolder, bool inMemory);

    std::unique_ptr<sqlite::Database> m_db;
    QString m_storageFolder;
    bool m_inMemory;
    std::unique_ptr<DocumentServer> m_documents;
};

} // namespace zerya::cloud::local
