#include "platform/cloud/local/local_backend.h"

#include "platform/cloud/local/document_server.h"

#include <QDir>
#include <QRandomGenerator>

namespace zerya::cloud::local {

std::shared_ptr<LocalBackend> LocalBackend::open(const QString& dataFolder)
{
    QDir folder(dataFolder);
    if (!folder.mkpath(QStringLiteral("storage")))
        throw sqlite::SqliteError(0, QStringLiteral("dossier de données inaccessible : %1").arg(dataFolder));
    return std::shared_ptr<LocalBackend>(new LocalBackend(
        folder.filePath(QStringLiteral("cloud.sqlite")), folder.filePath(QStringLiteral("storage")), false));
}

std::shared_ptr<LocalBackend> LocalBackend::inMemory(const QString& storageFolder)
{
    QDir().mkpath(storageFolder);
    return std::shared_ptr<LocalBackend>(new LocalBackend(QStringLiteral(":memory:"), storageFolder, true));
}

LocalBackend::LocalBackend(const QString& databasePath, QString storageFolder, bool inMemory)
    : m_db(std::make_unique<sqlite::Database>(databasePath)), m_storageFolder(std::move(storageFolder)),
      m_inMemory(inMemory)
{
    m_db->exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;"
                              "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value BLOB NOT NULL);"));
    m_documents = std::make_unique<DocumentServer>(*m_db);
}

LocalBackend::~LocalBackend() = default;

QByteArray LocalBackend::secret(const QString& name)
{
    auto& select = m_db->cached(QStringLiteral("SELECT value FROM meta WHERE name = ?"));
    select.bindText(1, QStringLiteral("secret.") + name);
    if (select.step()) {
        QByteArray value = select.columnBlob(0);
        select.reset();
        return value;
    }
    select.reset();
    QByteArray value(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(value.data()),
                                         reinterpret_cast<quint32*>(value.data() + value.size()));
    auto& insert = m_db->cached(QStringLiteral("INSERT INTO meta (name, value) VALUES (?, ?)"));
    insert.bindText(1, QStringLiteral("secret.") + name).bindBlob(2, value).exec();
    return value;
}

} // namespace zerya::cloud::local
