#pragma once

// The embedded server's functions by name. Each family of functions adds
// its own (one file per subsystem, see functions.h).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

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

struct FunctionSpec {
    Handler handler;
    bool needsSignIn = true;
    OutsideHandler outside; // set instead of handler
};

class FunctionTable {
public:
    // A function for signed-in callers; an unsigned call is UNAUTHENTICATED.
    void add(const QString& name, Handler handler);
    // A function anyone may call (the caller may be signed out).
    void addPublic(const QString& name, Handler handler);
    // A function for signed-in callers that waits on an outside service.
    void addOutside(const QString& name, OutsideHandler handler);

    const FunctionSpec* find(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, FunctionSpec> m_functions;
};

} // namespace zerya::server
