#pragma once

// What a function of the workspace's server works with: who calls, the
// arguments, and one transaction over the workspace's documents on the
// store's worker. A function reads, checks, then writes; its writes are
// committed together once it returns, and none when it throws.

#include "platform/cloud/document_store.h"
#include "platform/cloud/local/query_engine.h"
#include "server/store.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zerya::cloud::local {
class LocalBackend;
}

namespace zerya::server {

class ServerEnvironment;

// The account behind a call, from the claims of its verified ID token.
struct Caller {
    QString uid;
    QString email;
    QString tenantId;
    QString role;
    QVariantMap claims;

    bool signedIn() const { return !uid.isEmpty(); }
    bool isSuperAdmin() const { return role == u"super_admin"; }
    bool isAdmin() const { return role == u"tenant_admin" || isSuperAdmin(); }
    static Caller fromClaims(const QVariantMap& claims);
};

// A refusal or failure the application shows as it stands: status as the
// callable protocol names it ("INVALID_ARGUMENT", …), message in French.
class HttpsError : public std::exception {
public:
    HttpsError(QString status, QString message);
    const QString& status() const { return m_status; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }
    int httpStatus() const;

    static HttpsError invalidArgument(QString message);
    static HttpsError permissionDenied(QString message = {});
    static HttpsError unauthenticated(QString message = {});
    static HttpsError notFound(QString message);
    static HttpsError failedPrecondition(QString message);
    static HttpsError alreadyExists(QString message);
    static HttpsError unavailable(QString message);
    static HttpsError internal(QString message = {});

private:
    QString m_status;
    QString m_message;
    std::string m_what;
};

// Reads and writes of one call, on the store's worker: one attempt of a
// transaction. get() sees the call's own writes, and its reads are those the
// commit checks; queries see the documents as they were stored.
class ServerTransaction {
public:
    explicit ServerTransaction(Store& store);
    ~ServerTransaction();

    std::optional<QVariantMap> get(const QString& path);
    bool exists(const QString& path) { return get(path).has_value(); }
    QList<StoredDoc> query(const cloud::QuerySpec& spec);
    // Every document of a collection, by identifier.
    QList<StoredDoc> list(const QString& collectionPath);
    qint64 count(const cloud::QuerySpec& spec);

    // Field values (FieldValue::serverTimestamp(), increment, …) as in a client's writes.
    void set(const QString& path, const QVariantMap& data);
    // The same, refused as a whole at the commit ("already-exists") when
    // the document exists by then: what must be written once whoever else
    // writes at the same moment (a request's first answer).
    void create(const QString& path, const QVariantMap& data);
    void merge(const QString& path, const QVariantMap& data);
    // Keys are dotted field paths; the document must exist.
    void update(const QString& path, const QVariantMap& fields);
    void remove(const QString& path);

    bool hasWrites() const { return !m_writes.isEmpty(); }
    int writeCount() const { return int(m_writes.size()); }
    // All the writes in one commit, however many; returns the paths written.
    // The host commits once the function returns. A function that must keep
    // something although it then refuses (a failed attempt's count and
    // trace) writes only that, commits it here, then throws. A later read
    // belongs to a new attempt.
    QStringList commit();

    Store& store() { return m_store; }

private:
    void add(cloud::Write write);
    StoreAttempt& attempt();

    Store& m_store;
    std::unique_ptr<StoreAttempt> m_attempt;
    QList<cloud::Write> m_writes;
    QHash<QString, std::optional<QVariantMap>> m_overlay;
};

// One call of a function.
class CallContext {
public:
    CallContext(Caller caller, QVariantMap data, ServerTransaction& tx, ServerEnvironment& env);

    const Caller& caller() const { return m_caller; }
    const QVariantMap& data() const { return m_data; }
    ServerTransaction& tx() { return m_tx; }
    ServerEnvironment& env() { return m_env; }

    // The caller's workspace; PERMISSION_DENIED without one.
    QString tenant() const;
    // "tenants/{tenant}" + suffix ("/conversations/…").
    QString tenantPath(const QString& suffix = {}) const;
    // PERMISSION_DENIED unless the caller is an administrator of the workspace.
    void requireAdmin() const;
    // PERMISSION_DENIED unless the caller is an administrator or holds this right (the boolean true).
    void requireRight(const QString& right) const;
    // PERMISSION_DENIED with this message unless the caller is an
    // administrator or holds one of these rights (stored as the boolean true).
    void requireAnyRight(const QStringList& rights, const QString& refusal) const;
    // The caller's profile in the workspace (tenants/{t}/users/{uid}).
    QVariantMap profile();
    // The caller's profile holds this right: the stored boolean true.
    bool holds(const QString& right);
    // The caller as the books name them: the profile's name, else the
    // e-mail, else `whenUnknown`.
    QString callerName(const QString& whenUnknown = {});
    // PERMISSION_DENIED with `message` when the arguments name a workspace
    // other than the token's.
    void refuseOtherWorkspace(const QString& message) const;
    // Whether the caller signed in to the platform operator's own workspace
    // (the server's setting; none when it is empty).
    bool inOperatorWorkspace() const;
    // PERMISSION_DENIED outside it: the tools over the operator's own clients.
    void requireOperatorWorkspace() const;

    // Requests the app may send again with the same key (a queued payment
    // replayed after a lost answer): the answer first given to it in this
    // workspace, if any. INVALID_ARGUMENT for a key that cannot name a document.
    std::optional<QVariant> firstAnswer(const QString& function, const QString& key);
    // Kept with this call's writes, so that the answer exists exactly when they do.
    void rememberAnswer(const QString& function, const QString& key, const QVariant& result);

    // Work for the worker once this call's writes are committed, after delayMs.
    void after(int delayMs, std::function<void(Store&)> job);
    QList<QPair<int, std::function<void(Store&)>>> takeDeferred();

private:
    QString answerPath(const QString& function, const QString& key) const;

    Caller m_caller;
    QVariantMap m_data;
    ServerTransaction& m_tx;
    ServerEnvironment& m_env;
    std::optional<QVariantMap> m_profile;
    QList<QPair<int, std::function<void(Store&)>>> m_deferred;
};

// Arguments, checked: each failure is INVALID_ARGUMENT with a French sentence.
namespace args {

QString requiredText(const QVariantMap& data, const QString& key, const QString& label);
QString optionalText(const QVariantMap& data, const QString& key, const QString& fallback = {});
QStringList textList(const QVariantMap& data, const QString& key, const QString& label, int maxCount = 10000);
qint64 integer(const QVariantMap& data, const QString& key, qint64 fallback, qint64 min, qint64 max,
               const QString& label);
bool flag(const QVariantMap& data, const QString& key, bool fallback = false);
QVariantMap object(const QVariantMap& data, const QString& key);
QVariantList list(const QVariantMap& data, const QString& key, int maxCount, const QString& label);
// A document identifier: not empty, no "/", at most 1 500 bytes.
QString documentId(const QVariantMap& data, const QString& key, const QString& label);
// A moment sent as epoch milliseconds, ISO-8601 text or a timestamp.
std::optional<QDateTime> moment(const QVariantMap& data, const QString& key);

} // namespace args

} // namespace zerya::server
