#pragma once

// The embedded server's functions by name. Each family of functions adds
// its own (one file per subsystem, see functions.h).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace zerya::server {

class CallContext;

// The result goes back as the reply's "result" (a map, or any JSON value).
using Handler = std::function<QVariant(CallContext&)>;

// A function that waits on an outside service (an AI provider) in three
// steps, so that the workspace's other calls go on meanwhile: the handler
// reads and checks on the worker and returns the wait; the wait runs on the
// request's own thread, off the worker, and returns the finish; the finish
// writes on the worker, in a transaction of its own, and gives the result.
// Each step may throw HttpsError; a step's writes are committed when it returns.
using OutsideFinish = std::function<QVariant(CallContext&)>;
using OutsideWait = std::function<OutsideFinish()>;
using OutsideHandler = std::function<OutsideWait(CallContext&)>;

// Who may call a function, checked before its handler runs, against the
// caller's account as it stands at the call. A function whose right depends
// on its arguments checks the rest itself.
struct Access {
    enum class Kind { SignedIn, Admin, AnyRight, Check };
    Kind kind = Kind::SignedIn;
    QStringList rights;                      // AnyRight: an administrator, or one of these (the boolean true)
    QString refusal;                         // PERMISSION_DENIED's message; the default one when empty
    std::function<void(CallContext&)> check; // Check: throws HttpsError to refuse

    // The workspace's administrators ("Réservé à l'administrateur.").
    static Access admin();
    static Access right(const QString& right, const QString& refusal = {});
    static Access anyRight(const QStringList& rights, const QString& refusal = {});
    // A rule of the function's own family (a station or the HR desk, …).
    static Access by(std::function<void(CallContext&)> check);

    // Throws PERMISSION_DENIED (or the check's refusal) when the caller may not call.
    void require(CallContext& ctx) const;
};

// A request the application may send again with the same key (a queued copy
// after a lost answer): the host answers a key it has seen with its first
// answer, and keeps each answer with the call's writes, whatever road the
// handler took to it.
struct Replay {
    QString argument;       // the key's argument ("payId", "mu"…)
    QString label;          // its name in refusals ("La clé du versement")
    bool optional = false;  // without a key, the call is answered afresh
    int maxLength = 1500;

    // The call's key, checked (INVALID_ARGUMENT): empty only when optional.
    QString keyOf(const QVariantMap& data) const;
};

struct FunctionSpec {
    Handler handler;
    bool needsSignIn = true;
    OutsideHandler outside; // set instead of handler
    Access access;
    std::optional<Replay> replay;

    // The handler past its access and its replay, for a plain function.
    QVariant call(const QString& name, CallContext& ctx) const;
};

class FunctionTable {
public:
    // A function for signed-in callers; an unsigned call is UNAUTHENTICATED.
    void add(const QString& name, Handler handler, Access access = {}, std::optional<Replay> replay = {});
    // A function anyone may call (the caller may be signed out).
    void addPublic(const QString& name, Handler handler);
    // A function for signed-in callers that waits on an outside service.
    void addOutside(const QString& name, OutsideHandler handler, Access access = {});

    const FunctionSpec* find(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, FunctionSpec> m_functions;
};

} // namespace zerya::server
