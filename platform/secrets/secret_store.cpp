/*
 * Keeps secrets by key, in the system keyring through QtKeychain jobs or in a hash in memory. Each
 * keyring call creates a job, connects a handler that copies its outcome into shared values,
 * awaits runJob(), and from then on uses those copies, not the job. A keyring error becomes a
 * SecretStoreException, except that read() and remove() accept a missing entry.
 */
#include "platform/secrets/secret_store.h"

#include "base/completion.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace zerya::secrets {

namespace {

const QString& keychainService()
{
    static const QString name = QStringLiteral("Zerya Business");
    return name;
}

// Runs a job to its end; the job deletes itself afterwards.
QCoro::Task<void> runJob(QKeychain::Job* job)
{
    // Shared between the handler and this coroutine, so it lasts until both have let go of it.
    auto done = std::make_shared<Completion>();
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job*) { done->finish(); });
    job->setAutoDelete(true);
    // Without a usable keyring the job ends in an error instead of storing the secret in plain
    // text.
    job->setInsecureFallback(false);
    // Started only once the handlers are connected, so the finished signal cannot be missed.
    job->start();
    co_await Completion::wait(done);
}

[[noreturn]] void failJob(const char* what, QKeychain::Error error, const QString& detail)
{
    // The detail goes in last, so a "%1" inside the keyring's own text is not taken for a
    // placeholder.
    throw SecretStoreException(QStringLiteral("Le trousseau du système a refusé %1 (erreur %2) : %3")
                                   .arg(QString::fromUtf8(what))
                                   .arg(int(error))
                                   .arg(detail));
}

} // namespace

// Stored as UTF-8, which message() decodes again.
SecretStoreException::SecretStoreException(const QString& message) : std::runtime_error(message.toStdString()) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(keychainService());
    job->setKey(key);
    // The job is deleted once its finished signal has been handled, after
    // the waiter resumes from the event loop: read its results first.
    auto error = std::make_shared<QKeychain::Error>(QKeychain::NoError);
    auto detail = std::make_shared<QString>();
    auto secret = std::make_shared<QString>();
    // Connected before runJob() adds its handler: Qt calls them in connection order, so the copies
    // are filled before the waiter is released.
    QObject::connect(job, &QKeychain::Job::finished, job, [error, detail, secret](QKeychain::Job* j) {
        *error = j->error();
        *detail = j->errorString();
        *secret = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
    });
    co_await runJob(job);
    if (*error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (*error != QKeychain::NoError)
        failJob("la lecture", *error, *detail);
    co_return *secret;
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString secret)
{
    auto* job = new QKeychain::WritePasswordJob(keychainService());
    job->setKey(key);
    job->setTextData(secret);
    auto error = std::make_shared<QKeychain::Error>(QKeychain::NoError);
    auto detail = std::make_shared<QString>();
    QObject::connect(job, &QKeychain::Job::finished, job, [error, detail](QKeychain::Job* j) {
        *error = j->error();
        *detail = j->errorString();
    });
    co_await runJob(job);
    // Unlike read() and remove(), no error is tolerated here: a normal return means the job
    // reported the secret as written.
    if (*error != QKeychain::NoError)
        failJob("l'écriture", *error, *detail);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(keychainService());
    job->setKey(key);
    auto error = std::make_shared<QKeychain::Error>(QKeychain::NoError);
    auto detail = std::make_shared<QString>();
    QObject::connect(job, &QKeychain::Job::finished, job, [error, detail](QKeychain::Job* j) {
        *error = j->error();
        *detail = j->errorString();
    });
    co_await runJob(job);
    // An entry already gone counts as removed, so the call can be repeated.
    if (*error != QKeychain::NoError && *error != QKeychain::EntryNotFound)
        failJob("la suppression", *error, *detail);
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecretStore::write(QString key, QString secret)
{
    // Replaces an earlier secret under the same key.
    m_secrets.insert(key, secret);
    // Nothing is awaited here; the co_return is what makes this function a coroutine.
    co_return;
}

QCoro::Task<void> MemorySecretStore::remove(QString key)
{
    m_secrets.remove(key);
    co_return;
}

} // namespace zerya::secrets
