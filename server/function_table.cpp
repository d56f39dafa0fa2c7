/*
 * Keeps a table of named server functions, each with its access rule and, for some, a replay rule.
 * A call passes the access check first, then may be answered from an earlier result under the same
 * name and key, and only otherwise reaches its handler.
 */
#include "server/function_table.h"

#include "server/call_context.h"

namespace zerya::server {

Access Access::admin()
{
    Access a;
    a.kind = Kind::Admin;
    return a;
}

Access Access::right(const QString& right, const QString& refusal)
{
    return anyRight({right}, refusal);
}

Access Access::anyRight(const QStringList& rights, const QString& refusal)
{
    Access a;
    a.kind = Kind::AnyRight;
    a.rights = rights;
    a.refusal = refusal;
    return a;
}

Access Access::by(std::function<void(CallContext&)> check)
{
    Access a;
    a.kind = Kind::Check;
    a.check = std::move(check);
    return a;
}

void Access::require(CallContext& ctx) const
{
    switch (kind) {
    case Kind::SignedIn:
        return;
    case Kind::Admin:
        ctx.requireAdmin();
        return;
    case Kind::AnyRight:
        ctx.requireAnyRight(rights, refusal);
        return;
    case Kind::Check:
        check(ctx);
        return;
    }
}

QString Replay::keyOf(const QVariantMap& data) const
{
    // An optional key is trimmed, so one of spaces alone comes out empty and call() then runs
    // without replay.
    const QString key = optional ? args::optionalText(data, argument).trimmed() : args::documentId(data, argument, label);
    // Counted in UTF-16 units after trimming; a key of exactly maxLength passes.
    if (key.size() > maxLength)
        throw HttpsError::invalidArgument(label + QStringLiteral(" est trop longue."));
    return key;
}

QVariant FunctionSpec::call(const QString& name, CallContext& ctx) const
{
    // Comes before the replay lookup, so a remembered answer is not handed to a caller the rule
    // refuses.
    access.require(ctx);
    if (!replay)
        return handler(ctx);
    const QString key = replay->keyOf(ctx.data());
    if (key.isEmpty())
        return handler(ctx);
    if (std::optional<QVariant> first = ctx.firstAnswer(name, key))
        return *first;
    const QVariant result = handler(ctx);
    // Reached only when the handler returned: if it throws, nothing is remembered and the same key
    // runs it again.
    ctx.rememberAnswer(name, key, result);
    return result;
}

void FunctionTable::add(const QString& name, Handler handler, Access access, std::optional<Replay> replay)
{
    FunctionSpec spec{std::move(handler), true, {}, std::move(access), std::move(replay)};
    m_functions.insert(name, std::move(spec));
}

void FunctionTable::addPublic(const QString& name, Handler handler)
{
    m_functions.insert(name, FunctionSpec{std::move(handler), false, {}, {}, {}});
}

void FunctionTable::addOutside(const QString& name, OutsideHandler handler, Access access)
{
    // The first handler stays empty and call() runs no other, so an entry added here must not go
    // through call().
    m_functions.insert(name, FunctionSpec{{}, true, std::move(handler), std::move(access), {}});
}

const FunctionSpec* FunctionTable::find(const QString& name) const
{
    const auto it = m_functions.constFind(name);
    // Points into the table itself: don't keep it across a later add.
    return it == m_functions.constEnd() ? nullptr : &*it;
}

QStringList FunctionTable::names() const
{
    QStringList out = m_functions.keys();
    out.sort();
    return out;
}

} // namespace zerya::server
