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

struct FunctionSpec {
    Handler handler;
    bool needsSignIn = true;
};

class FunctionTable {
public:
    // A function for signed-in callers; an unsigned call is UNAUTHENTICATED.
    void add(const QString& name, Handler handler);
    // A function anyone may call (the caller may be signed out).
    void addPublic(const QString& name, Handler handler);

    const FunctionSpec* find(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, FunctionSpec> m_functions;
};

} // namespace zerya::server
